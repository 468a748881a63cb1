// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Basic types of the component layer: key codes, message-box flags, the
// shift set, points and the local time record.
#include <cstdint>
#include <functional>

namespace zq {

class TObject {
 public:
  virtual ~TObject() = default;
};

// The modifier keys held with a key or a mouse button.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TPoint {
  int X = 0;
  int Y = 0;
};

// Right and bottom are exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// Virtual key codes the program looks at.
inline constexpr uint16_t VK_BACK = 8;
inline constexpr uint16_t VK_TAB = 9;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_PRIOR = 33;
inline constexpr uint16_t VK_NEXT = 34;
inline constexpr uint16_t VK_END = 35;
inline constexpr uint16_t VK_HOME = 36;
inline constexpr uint16_t VK_LEFT = 37;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_RIGHT = 39;
inline constexpr uint16_t VK_DOWN = 40;
inline constexpr uint16_t VK_INSERT = 45;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_MULTIPLY = 106;
inline constexpr uint16_t VK_ADD = 107;
inline constexpr uint16_t VK_SUBTRACT = 109;
inline constexpr uint16_t VK_DECIMAL = 110;
inline constexpr uint16_t VK_DIVIDE = 111;
inline constexpr uint16_t VK_F1 = 112;
inline constexpr uint16_t VK_F2 = 113;
inline constexpr uint16_t VK_F4 = 115;
inline constexpr uint16_t VK_F10 = 121;
inline constexpr uint16_t VK_OEM_PLUS = 187;
inline constexpr uint16_t VK_OEM_COMMA = 188;
inline constexpr uint16_t VK_OEM_MINUS = 189;
inline constexpr uint16_t VK_OEM_PERIOD = 190;

// Menu shortcut values: a key code with these bits for the modifiers.
inline constexpr int scShift = 0x2000;
inline constexpr int scCtrl = 0x4000;
inline constexpr int scAlt = 0x8000;

// Message-box flags and answers.
inline constexpr int MB_OK = 0;
inline constexpr int MB_OKCANCEL = 1;
inline constexpr int MB_ICONHAND = 16;
inline constexpr int MB_ICONQUESTION = 32;
inline constexpr int MB_ICONEXCLAMATION = 48;
inline constexpr int MB_ICONASTERISK = 64;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Mouse messages the notification icon reports.
inline constexpr int WM_USER = 1024;
inline constexpr int WM_LBUTTONDOWN = 513;
inline constexpr int WM_LBUTTONDBLCLK = 515;
inline constexpr int WM_RBUTTONDOWN = 516;
inline constexpr int WM_MBUTTONDOWN = 519;

struct TSystemTime {
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
  // The date, for what the program stamps with it (a printed page, a file name).
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDay = 0;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;

}  // namespace zq
