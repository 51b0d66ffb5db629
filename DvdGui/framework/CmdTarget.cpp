/*
 * Keeps handlers in a table of id ranges and looks a command up in it, either to run it or to fill
 * in its CCmdUI. A single id is stored as a range whose ends are equal.
 */
#include "DvdGui/framework/CmdTarget.h"

bool CCmdTarget::OnCmdMsg(std::uint32_t id, CCmdUI* ui) {
  const Entry* command = nullptr;
  const Entry* update = nullptr;
  for (const Entry& e : m_map) {
    if (id < e.first || id > e.last) continue;
    // The two kinds are searched for separately, since each entry holds just one of them. Where
    // ranges overlap, the entry registered first wins.
    if (e.command && !command) command = &e;
    if (e.update && !update) update = &e;
  }
  if (ui) {
    if (update) {
      ui->m_handled = true;
      update->update(ui);
      return true;
    }
    if (command) {
      ui->m_handled = true;
      return true;
    }
    // m_handled stays untouched here, so another target can still claim the command.
    return false;
  }
  if (!command) return false;
  command->command(id);
  return true;
}

void CCmdTarget::OnCommand(std::uint32_t id, std::function<void()> handler) {
  m_map.push_back({id, id, [h = std::move(handler)](std::uint32_t) { h(); }, nullptr});
}

void CCmdTarget::OnCommandRange(std::uint32_t first, std::uint32_t last, std::function<void(std::uint32_t)> handler) {
  m_map.push_back({first, last, std::move(handler), nullptr});
}

void CCmdTarget::OnUpdate(std::uint32_t id, std::function<void(CCmdUI*)> update) {
  m_map.push_back({id, id, nullptr, std::move(update)});
}

void CCmdTarget::OnUpdateRange(std::uint32_t first, std::uint32_t last, std::function<void(CCmdUI*)> update) {
  m_map.push_back({first, last, nullptr, std::move(update)});
}
