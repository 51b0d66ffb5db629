#pragma once
// What a player run asks of its host: random numbers, and the user's answer to a question (Set
// Parental Level asks whether the password was entered). The debugger answers through its window;
// tests and measurements answer in code. Without an answer function every question is answered No.
#include <functional>
#include <string>

#include "navplayer/NavRandom.h"

struct CNavPlayerServices {
  // Returns true for Yes.
  using CQuestion = std::function<bool(const std::string& question)>;

  CNavRandom* random = nullptr;
  CQuestion ask;

  bool Ask(const std::string& question) const { return ask ? ask(question) : false; }
};
