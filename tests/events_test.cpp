// SDL key events to the codes a PC keyboard gives.
#include "platform/events.h"
#include "platform/sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Press {
  SDL_Keycode Sym;
  SDL_Scancode Scan;
  Uint16 Mod;
  const char* Text;  // the text event that follows, or nullptr
};

void Send(const Press& P) {
  SDL_Event Down = {};
  Down.type = SDL_KEYDOWN;
  Down.key.keysym.sym = P.Sym;
  Down.key.keysym.scancode = P.Scan;
  Down.key.keysym.mod = P.Mod;
  TakeEvent(Down);
  if (P.Text != nullptr) {
    SDL_Event Text = {};
    Text.type = SDL_TEXTINPUT;
    std::strncpy(Text.text.text, P.Text, sizeof Text.text.text - 1);
    TakeEvent(Text);
  }
}

std::vector<int> Codes() {
  std::vector<int> Result;
  while (KeyPressed()) Result.push_back(ReadKey());
  return Result;
}

struct MappingCase {
  const char* What;
  std::vector<Press> Presses;
  std::vector<int> Expected;
};

class Mapping : public testing::TestWithParam<MappingCase> {
 protected:
  void SetUp() override { ClearWaitingInput(); }
};

TEST_P(Mapping, GivesTheCodes) {
  for (const Press& P : GetParam().Presses) Send(P);
  EXPECT_EQ(Codes(), GetParam().Expected);
}

constexpr Uint16 Num = KMOD_NUM;
constexpr Uint16 Shift = KMOD_LSHIFT;

INSTANTIATE_TEST_SUITE_P(
    Keys, Mapping,
    testing::Values(MappingCase{"keypad_numlock_on",
                                {{SDLK_KP_7, SDL_SCANCODE_KP_7, Num, "7"},
                                 {SDLK_KP_8, SDL_SCANCODE_KP_8, Num, "8"},
                                 {SDLK_KP_5, SDL_SCANCODE_KP_5, Num, "5"},
                                 {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, Num, "."}},
                                {'7', '8', '5', '.'}},
                    MappingCase{
                        "keypad_numlock_off",
                        {{SDLK_KP_7, SDL_SCANCODE_KP_7, 0, nullptr},
                         {SDLK_KP_8, SDL_SCANCODE_KP_8, 0, nullptr},
                         {SDLK_KP_9, SDL_SCANCODE_KP_9, 0, nullptr},
                         {SDLK_KP_4, SDL_SCANCODE_KP_4, 0, nullptr},
                         {SDLK_KP_6, SDL_SCANCODE_KP_6, 0, nullptr},
                         {SDLK_KP_1, SDL_SCANCODE_KP_1, 0, nullptr},
                         {SDLK_KP_2, SDL_SCANCODE_KP_2, 0, nullptr},
                         {SDLK_KP_3, SDL_SCANCODE_KP_3, 0, nullptr},
                         {SDLK_KP_0, SDL_SCANCODE_KP_0, 0, nullptr},
                         {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, nullptr}},
                        {0, 71, 0, 72, 0, 73, 0, 75, 0, 77, 0, 79, 0, 80, 0, 81, 0, 82, 0, 83}},
                    MappingCase{"keypad_operators_both_states",
                                {{SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, "+"},
                                 {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, Num, "-"},
                                 {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, "*"},
                                 {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, Num, "/"},
                                 {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, Num, nullptr}},
                                {'+', '-', '*', '/', 13}},
                    MappingCase{"cursor_keys_any_numlock",
                                {{SDLK_UP, SDL_SCANCODE_UP, Num, nullptr},
                                 {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, nullptr},
                                 {SDLK_HOME, SDL_SCANCODE_HOME, Shift, nullptr},
                                 {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, nullptr}},
                                {0, 72, 0, 81, 0, 71, 0, 83}},
                    MappingCase{"characters_from_the_layout",
                                {{SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, Shift, nullptr},
                                 {SDLK_k, SDL_SCANCODE_K, Shift, "K"},
                                 {SDLK_EQUALS, SDL_SCANCODE_EQUALS, Shift, "+"},
                                 {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, Shift, "|"},
                                 {SDLK_h, SDL_SCANCODE_H, 0, "h"},
                                 {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, " "},
                                 {SDLK_y, SDL_SCANCODE_Z, 0, "y"},
                                 {SDLK_e, SDL_SCANCODE_E, 0, "\xc3\xa9"}},
                                {'K', '+', '|', 'h', ' ', 'y'}},
                    MappingCase{"fixed_codes",
                                {{SDLK_RETURN, SDL_SCANCODE_RETURN, 0, nullptr},
                                 {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, nullptr},
                                 {SDLK_TAB, SDL_SCANCODE_TAB, 0, nullptr},
                                 {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, nullptr}},
                                {13, 27, 9, 8}},
                    MappingCase{"control",
                                {{SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, nullptr},
                                 {SDLK_m, SDL_SCANCODE_M, KMOD_RCTRL, nullptr},
                                 {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, nullptr},
                                 {SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, "1"}},
                                {3, 13, 27}},
                    MappingCase{"alt",
                                {{SDLK_d, SDL_SCANCODE_D, KMOD_LALT, "d"},
                                 {SDLK_x, SDL_SCANCODE_X, KMOD_LALT, "x"},
                                 {SDLK_m, SDL_SCANCODE_M, KMOD_LALT, nullptr},
                                 {SDLK_1, SDL_SCANCODE_1, KMOD_LALT, "1"},
                                 {SDLK_0, SDL_SCANCODE_0, KMOD_LALT, nullptr},
                                 {SDLK_5, SDL_SCANCODE_5, KMOD_RALT, nullptr}},
                                {0, 32, 0, 45, 0, 50, 0, 120, 0, 129, 0, 124}},
                    // AltGr is the right Alt key; what it types is that character (German
                    // backslash and bar, French backslash, at), never an Alt code.
                    MappingCase{"altgr_types_its_character",
                                {{SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT, nullptr},
                                 {223, SDL_SCANCODE_MINUS, KMOD_RALT, "\\"},
                                 {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, KMOD_RALT, "|"},
                                 {SDLK_8, SDL_SCANCODE_8, KMOD_RALT, "\\"},
                                 {SDLK_q, SDL_SCANCODE_A, KMOD_RALT, "@"},
                                 {SDLK_e, SDL_SCANCODE_E, KMOD_RALT, "\xe2\x82\xac"},
                                 {SDLK_a, SDL_SCANCODE_A, KMOD_RALT, "A"}},  // Shift up
                                {'\\', '|', '\\', '@', 'A'}},
                    // Where the right Alt is Alt, the key's own character follows: an Alt code.
                    MappingCase{"right_alt_as_alt",
                                {{SDLK_a, SDL_SCANCODE_A, KMOD_RALT, "a"},
                                 {SDLK_a, SDL_SCANCODE_A, KMOD_RALT | Shift, "A"},
                                 {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_RALT, "\\"},
                                 {SDLK_5, SDL_SCANCODE_5, KMOD_RALT, nullptr}},
                                {0, 30, 0, 30, 0, 124}},
                    MappingCase{"pc_combinations",
                                {{SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, nullptr},
                                 {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, nullptr},
                                 {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT, nullptr},
                                 {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LALT, nullptr},
                                 {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LCTRL, nullptr},
                                 {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LCTRL, nullptr},
                                 {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LALT, " "},
                                 {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, " "},
                                 {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, nullptr},
                                 {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LALT, nullptr},
                                 {SDLK_TAB, SDL_SCANCODE_TAB, Shift, nullptr},
                                 {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LCTRL, nullptr},
                                 {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LALT, nullptr}},
                                {10,  0,   28, 0,  166, 0,  1, 27,  ' ', ' ',
                                 ' ', 127, 0,  14, 0,   15, 0, 148, 0,   165}},
                    // Shift inverts NumLock on the keypad.
                    MappingCase{"shift_inverts_numlock",
                                {{SDLK_KP_8, SDL_SCANCODE_KP_8, Num | Shift, nullptr},
                                 {SDLK_KP_4, SDL_SCANCODE_KP_4, Num | Shift, nullptr},
                                 {SDLK_KP_8, SDL_SCANCODE_KP_8, Shift, "8"}},
                                {0, 72, 0, 75, '8'}},
                    MappingCase{"function_keys",
                                {{SDLK_F1, SDL_SCANCODE_F1, 0, nullptr},
                                 {SDLK_F10, SDL_SCANCODE_F10, 0, nullptr},
                                 {SDLK_F9, SDL_SCANCODE_F9, Shift, nullptr},
                                 {SDLK_F1, SDL_SCANCODE_F1, KMOD_LCTRL, nullptr},
                                 {SDLK_F10, SDL_SCANCODE_F10, KMOD_LALT, nullptr},
                                 {SDLK_F11, SDL_SCANCODE_F11, 0, nullptr},
                                 {SDLK_F12, SDL_SCANCODE_F12, 0, nullptr}},
                                {0, 59, 0, 68, 0, 92, 0, 94, 0, 113, 0, 133, 0, 134}},
                    MappingCase{"f11_f12_with_each_modifier",
                                {{SDLK_F11, SDL_SCANCODE_F11, Shift, nullptr},
                                 {SDLK_F12, SDL_SCANCODE_F12, KMOD_LCTRL, nullptr},
                                 {SDLK_F11, SDL_SCANCODE_F11, KMOD_LALT, nullptr}},
                                {0, 135, 0, 138, 0, 139}}),
    [](const auto& Info) { return std::string(Info.param.What); });

TEST(KeyBuffer, HoldsFifteenKeys) {
  ClearWaitingInput();
  for (int I = 0; I < 20; ++I) Send({SDLK_a, SDL_SCANCODE_A, 0, "a"});
  EXPECT_EQ(Codes().size(), static_cast<size_t>(KeyBufferSize));
  for (int I = 0; I < 14; ++I) Send({SDLK_a, SDL_SCANCODE_A, 0, "a"});
  Send({SDLK_UP, SDL_SCANCODE_UP, 0, nullptr});  // one entry for both of its codes
  Send({SDLK_b, SDL_SCANCODE_B, 0, "b"});        // dropped
  const std::vector<int> Got = Codes();
  ASSERT_EQ(Got.size(), 16u);
  EXPECT_EQ(Got[14], 0);
  EXPECT_EQ(Got[15], 72);
}

TEST(KeyBuffer, ClosingTheWindowReadsAsEscape) {
  ClearWaitingInput();
  Send({SDLK_UP, SDL_SCANCODE_UP, 0, nullptr});
  EXPECT_EQ(ReadKey(), 0);
  SDL_Event Quit = {};
  Quit.type = SDL_QUIT;
  TakeEvent(Quit);
  EXPECT_EQ(ReadKey(), 72);  // the pending extended code first
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_FALSE(KeyPressed());
}

TEST(KeyBufferDeathTest, CtrlBreakEndsTheRun) {
  ClearWaitingInput();
  EXPECT_EXIT(Send({SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, nullptr}),
              testing::ExitedWithCode(255), "");
  Send({SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, nullptr});  // Pause alone does nothing
  EXPECT_FALSE(KeyPressed());
}

}  // namespace
