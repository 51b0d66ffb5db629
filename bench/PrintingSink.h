#pragma once
// The message sink of the measurements on whole discs: every message is printed as it comes.
#include <cstdio>

#include "Shared/MessageSink.h"

class CPrintingSink : public CMessageSink {
public:
  void Error(const char* text, const char* location) override {
    std::printf("error: %s\n", text);
    CMessageSink::Error(text, location);
  }
  void Warning(const char* text, const char* location) override {
    std::printf("warning: %s\n", text);
    CMessageSink::Warning(text, location);
  }
  void Info(const char* text, const char* location) override {
    std::printf("info: %s\n", text);
    CMessageSink::Info(text, location);
  }
};
