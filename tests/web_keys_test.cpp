// A web page's key presses to the codes a PC keyboard gives, as the window's events give them.
#include "platform/web_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct WebKeyCase {
  WebKeyPress Press;
  std::optional<PcKey> Gives;
};

constexpr PcKey Character(int Code) { return {static_cast<uint8_t>(Code), false}; }
constexpr PcKey Extended(int Code) { return {static_cast<uint8_t>(Code), true}; }

TEST(WebKeys, GiveThePcCodes) {
  const WebKeyCase Cases[] = {
      // The keypad: the browser has applied NumLock, and Shift's inversion of it.
      {{.Key = "8", .Code = "Numpad8"}, Character('8')},
      {{.Key = "ArrowUp", .Code = "Numpad8"}, Extended(72)},
      {{.Key = "ArrowUp", .Code = "Numpad8", .Shift = true}, Extended(72)},
      {{.Key = "8", .Code = "Numpad8", .Shift = true}, Character('8')},
      {{.Key = "Clear", .Code = "Numpad5"}, Extended(76)},
      {{.Key = "Delete", .Code = "NumpadDecimal"}, Extended(83)},
      {{.Key = "+", .Code = "NumpadAdd"}, Character('+')},
      {{.Key = "Enter", .Code = "NumpadEnter", .Alt = true}, Extended(166)},
      // Cursor, page and function keys, with their modifiers.
      {{.Key = "ArrowUp", .Code = "ArrowUp"}, Extended(72)},
      {{.Key = "PageDown", .Code = "PageDown"}, Extended(81)},
      {{.Key = "Home", .Code = "Home", .Ctrl = true}, Extended(119)},
      {{.Key = "F9", .Code = "F9", .Shift = true}, Extended(92)},
      {{.Key = "F12", .Code = "F12", .Alt = true}, Extended(140)},
      // Letters in both cases, as the layout gives them; Alt by the key's place, Ctrl by letter.
      {{.Key = "K", .Code = "KeyK", .Shift = true}, Character('K')},
      {{.Key = "k", .Code = "KeyK"}, Character('k')},
      {{.Key = "d", .Code = "KeyD", .Alt = true}, Extended(32)},
      {{.Key = "1", .Code = "Digit1", .Alt = true}, Extended(120)},
      {{.Key = "A", .Code = "KeyA", .Shift = true, .Ctrl = true}, Character(1)},
      {{.Key = "[", .Code = "BracketLeft", .Ctrl = true}, Character(27)},
      {{.Key = "@", .Code = "KeyQ", .Ctrl = true, .Alt = true, .AltGraph = true}, Character('@')},
      {{.Key = "|", .Code = "Backslash", .Shift = true}, Character('|')},
      {{.Key = "Enter", .Code = "Enter"}, Character(13)},
      {{.Key = "Escape", .Code = "Escape"}, Character(27)},
      {{.Key = " ", .Code = "Space"}, Character(' ')},
      {{.Key = "Tab", .Code = "Tab", .Shift = true}, Extended(15)},
      // No code: a modifier alone, a character outside ASCII, a named key the PC lacks.
      {{.Key = "Shift", .Code = "ShiftLeft", .Shift = true}, std::nullopt},
      // A modifier reported at the place of a key that has a code (a remapped key, a remote
      // desktop's events) is still a modifier alone.
      {{.Key = "Control", .Code = "Enter"}, std::nullopt},
      {{.Key = "Shift", .Code = "Space"}, std::nullopt},
      {{.Key = "Alt", .Code = "KeyD", .Alt = true}, std::nullopt},
      {{.Key = "Meta", .Code = "Numpad8"}, std::nullopt},
      {{.Key = "CapsLock", .Code = "Escape"}, std::nullopt},
      {{.Key = "NumLock", .Code = "NumLock"}, std::nullopt},
      {{.Key = "\xC3\xA9", .Code = "KeyE"}, std::nullopt},
      {{.Key = "ContextMenu", .Code = "ContextMenu"}, std::nullopt},
      {{.Key = "x", .Code = "KeyX", .Ctrl = true, .Alt = true}, Extended(45)},
  };
  for (const WebKeyCase& C : Cases) {
    const std::optional<PcKey> K = PcKeyOf(C.Press);
    ASSERT_EQ(K.has_value(), C.Gives.has_value()) << C.Press.Key << " " << C.Press.Code;
    if (!K) continue;
    EXPECT_EQ(K->Code, C.Gives->Code) << C.Press.Key << " " << C.Press.Code;
    EXPECT_EQ(K->Extended, C.Gives->Extended) << C.Press.Key << " " << C.Press.Code;
  }
}

TEST(WebKeys, CtrlBreakBreaks) {
  EXPECT_TRUE(IsBreak({.Key = "Cancel", .Code = "Pause", .Ctrl = true}));
  EXPECT_TRUE(IsBreak({.Key = "Pause", .Code = "Pause", .Ctrl = true}));
  EXPECT_FALSE(IsBreak({.Key = "Pause", .Code = "Pause"}));
  EXPECT_FALSE(IsBreak({.Key = "c", .Code = "KeyC", .Ctrl = true}));
  EXPECT_FALSE(PcKeyOf({.Key = "Pause", .Code = "Pause"}).has_value());
}

}  // namespace
