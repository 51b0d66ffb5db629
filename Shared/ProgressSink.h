#pragma once
// Progress of long model operations (import, export, project load and save, merge, button search).
// The model never owns a progress sink and accepts null where no progress is wanted. The base keeps
// the text, total and position; the application's progress window derives from it.
#include <cstdint>
#include <string>

class CProgressSink {
public:
  virtual ~CProgressSink() = default;
  virtual void SetText(const std::string& text) { m_text = text; }
  virtual std::uint64_t GetTotal() const { return m_total; }
  virtual std::uint64_t GetPosition() const { return m_position; }
  virtual std::string GetText() const { return m_text; }
  virtual void Start(std::uint64_t total) {
    m_total = total;
    m_position = 0;
  }
  virtual void Advance(std::uint64_t amount) { m_position += amount; }
  virtual void SetPosition(std::uint64_t position) { m_position = position; }
  // True once the user asked to cancel; long operations poll it between steps.
  virtual bool IsCancelled() { return false; }

  // position × 100 / total, 100 when the total is 0.
  int GetPercent() const {
    std::uint64_t total = GetTotal();
    if (total == 0) return 100;
    std::uint64_t p = GetPosition();
    if (p >= total) return 100;
    return static_cast<int>(p * 100 / total);
  }

protected:
  std::string m_text;
  std::uint64_t m_total = 0;
  std::uint64_t m_position = 0;
};

// Saves the text and range of a progress sink and restores them on the way out.
class CProgressState {
public:
  explicit CProgressState(CProgressSink* sink) : m_sink(sink) {
    if (m_sink) {
      m_total = m_sink->GetTotal();
      m_position = m_sink->GetPosition();
      m_text = m_sink->GetText();
    }
  }
  ~CProgressState() {
    if (m_sink) {
      m_sink->SetText(m_text);
      m_sink->Start(m_total);
      m_sink->SetPosition(m_position);
    }
  }
  CProgressState(const CProgressState&) = delete;
  CProgressState& operator=(const CProgressState&) = delete;

private:
  CProgressSink* m_sink;
  std::uint64_t m_total = 0;
  std::uint64_t m_position = 0;
  std::string m_text;
};
