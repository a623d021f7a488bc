// Text from outside (file names, frame names) made safe to print on a terminal in one line.
#pragma once

#include <string>
#include <string_view>

// True when the character set of the process's locale (LC_CTYPE) is UTF-8. A program that never
// took its locale from the environment (setlocale(LC_CTYPE, "")) runs in "C", which is not.
[[nodiscard]] bool LocaleIsUtf8();

// Text with every byte that could act on a terminal or end the line written as \xNN (two
// upper-case hex digits): control bytes (0x00-0x1F, 0x7F) and bytes from 0x80 up, except, with
// KeepUtf8, the bytes of a valid UTF-8 character that is not a control (U+0080-U+009F are).
// Backslash and double quote become \\ and \", so the result can stand between quotes.
[[nodiscard]] std::string EscapedText(std::string_view Text, bool KeepUtf8 = LocaleIsUtf8());

// A file's name as the companion programs' lines show it: Stream ("standard input", say) for
// "-", else the name escaped as above.
[[nodiscard]] std::string NameInMessages(const std::string& File, const char* Stream);
