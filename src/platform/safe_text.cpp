#include "platform/safe_text.h"

#include <langinfo.h>

#include <cstdint>
#include <cstring>

namespace {

// The length of the valid UTF-8 character that starts Text, or 0 where none does.
size_t Utf8Length(std::string_view Text) {
  const auto At = [&](size_t I) { return static_cast<uint8_t>(Text[I]); };
  const uint8_t Lead = At(0);
  size_t Length = 0;
  uint8_t Low = 0x80;  // the range of the second byte; later ones are 0x80-0xBF
  uint8_t High = 0xBF;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;   // no overlong forms
    if (Lead == 0xED) High = 0x9F;  // no surrogates
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;   // no overlong forms
    if (Lead == 0xF4) High = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (Text.size() < Length || At(1) < Low || At(1) > High) return 0;
  for (size_t I = 2; I < Length; ++I) {
    if (At(I) < 0x80 || At(I) > 0xBF) return 0;
  }
  return Length;
}

}  // namespace

bool LocaleIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

std::string EscapedText(std::string_view Text, bool KeepUtf8) {
  std::string Out;
  for (size_t I = 0; I < Text.size();) {
    const auto C = static_cast<uint8_t>(Text[I]);
    if (C == '\\' || C == '"') {
      Out += '\\';
      Out += static_cast<char>(C);
      ++I;
      continue;
    }
    if (C >= 0x20 && C < 0x7F) {
      Out += static_cast<char>(C);
      ++I;
      continue;
    }
    // A C1 control (U+0080-U+009F) is C2 80-C2 9F: it is escaped like the bytes that are not UTF-8.
    const size_t Length = KeepUtf8 && C >= 0x80 ? Utf8Length(Text.substr(I)) : 0;
    if (Length > 0 && !(C == 0xC2 && static_cast<uint8_t>(Text[I + 1]) < 0xA0)) {
      Out.append(Text.substr(I, Length));
      I += Length;
      continue;
    }
    static constexpr char Hex[] = "0123456789ABCDEF";
    Out += "\\x";
    Out += Hex[C >> 4];
    Out += Hex[C & 0xF];
    ++I;
  }
  return Out;
}

std::string NameInMessages(const std::string& File, const char* Stream) {
  return File == "-" ? Stream : EscapedText(File);
}
