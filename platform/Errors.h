// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Run-time faults. Each carries the exact text the user is shown by the
// application's top-level error handler.
#include <cctype>
#include <stdexcept>
#include <string>

namespace zq {

// A fault's message as the top-level error handler shows it: a full stop
// after a message that ends in a letter or a digit.
inline std::string ErrorBoxText(std::string message) {
  if (!message.empty() && std::isalnum(static_cast<unsigned char>(message.back()))) message += '.';
  return message;
}

class EFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EZeroDivide : public EFault {
 public:
  EZeroDivide() : EFault("Floating point division by zero") {}
};

class EInvalidOp : public EFault {
 public:
  EInvalidOp() : EFault("Invalid floating point operation") {}
};

class EOverflow : public EFault {
 public:
  EOverflow() : EFault("Floating point overflow") {}
};

class ERangeError : public EFault {
 public:
  ERangeError() : EFault("Range check error") {}
};

class EFOpenError : public EFault {
 public:
  explicit EFOpenError(const std::string& fileName) : EFault("Cannot open file " + fileName) {}
};

class EFCreateError : public EFault {
 public:
  explicit EFCreateError(const std::string& fileName) : EFault("Cannot create file " + fileName) {}
};

class EListError : public EFault {
 public:
  explicit EListError(int index)
      : EFault("List index out of bounds (" + std::to_string(index) + ")") {}
};

class EInOutError : public EFault {
 public:
  explicit EInOutError(int code) : EFault("I/O error " + std::to_string(code)), Code(code) {}
  int Code;
};

class EClipboardError : public EFault {
 public:
  EClipboardError() : EFault("Cannot open clipboard") {}
};

class EInvalidPointer : public EFault {
 public:
  EInvalidPointer() : EFault("Invalid pointer operation") {}
};

}  // namespace zq
