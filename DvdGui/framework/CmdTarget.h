#pragma once
// An object that handles commands by id: a table of command and update handlers, filled by the
// constructor of each class. Windows route a command through several targets in turn (view,
// document, child frame, main frame, application); the first with a handler takes it.
#include <cstdint>
#include <functional>
#include <vector>

#include "DvdGui/framework/CmdUI.h"

class CCmdTarget {
public:
  virtual ~CCmdTarget() = default;

  // With ui null runs the command; with ui runs its update handler (a command handler without an
  // update handler leaves it enabled). False when this target handles neither.
  virtual bool OnCmdMsg(std::uint32_t id, CCmdUI* ui);

protected:
  void OnCommand(std::uint32_t id, std::function<void()> handler);
  void OnCommandRange(std::uint32_t first, std::uint32_t last, std::function<void(std::uint32_t)> handler);
  void OnUpdate(std::uint32_t id, std::function<void(CCmdUI*)> update);
  void OnUpdateRange(std::uint32_t first, std::uint32_t last, std::function<void(CCmdUI*)> update);

private:
  struct Entry {
    std::uint32_t first;
    std::uint32_t last;
    std::function<void(std::uint32_t)> command;
    std::function<void(CCmdUI*)> update;
  };
  std::vector<Entry> m_map;
};
