#pragma once
// What an update handler may say about one command before it is shown or run: enabled, check or
// radio mark, text. A command nobody handles is disabled.
#include <cstdint>
#include <optional>
#include <string>

class CCmdUI {
public:
  explicit CCmdUI(std::uint32_t id) : m_id(id) {}

  void Enable(bool on = true) { m_enabled = on; }
  // 0 clear, 1 checked.
  void SetCheck(int check = 1) {
    m_check = check;
    m_radio = false;
  }
  void SetRadio(bool on = true) {
    m_check = on ? 1 : 0;
    m_radio = true;
  }
  void SetText(const std::string& text) { m_text = text; }

  std::uint32_t m_id;
  bool m_enabled = true;
  int m_check = 0;
  bool m_radio = false;
  std::optional<std::string> m_text;
  bool m_handled = false;  // some target had a handler for the command
};
