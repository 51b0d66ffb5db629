#pragma once
// Stages of a long operation on one progress bar: each stage reports in a range of its own, and the
// bar moves through the stage's part of the whole.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Shared/ProgressSink.h"

// The range a stage divides among the parts of its work (CProgressPart over [a, b] of it).
inline constexpr std::uint64_t kProgressPartScale = std::uint64_t(1) << 20;

// One stage of a longer operation: the part [from, to] of another sink's range. The stage starts,
// advances and sets a range of its own as if it had the bar to itself, and the other sink's bar
// moves through the part accordingly; it never moves back (a stage that puts back an earlier
// position, as CProgressState does, leaves the bar where it is). Texts and cancel requests pass
// through. When the part goes the bar stands at its end: the next stage goes on from there.
class CProgressPart : public CProgressSink {
public:
  // outer null: a part that reports nowhere, so that callers need not test for a sink.
  CProgressPart(CProgressSink* outer, std::uint64_t from, std::uint64_t to)
      : m_outer(outer), m_from(from), m_to(to < from ? from : to), m_shown(from) {}
  ~CProgressPart() override {
    if (m_outer && m_shown < m_to) m_outer->SetPosition(m_to);
  }
  CProgressPart(const CProgressPart&) = delete;
  CProgressPart& operator=(const CProgressPart&) = delete;

  // The sink to hand a stage: this part, or null when there is no outer sink.
  CProgressSink* Sink() { return m_outer ? this : nullptr; }

  void SetText(const std::string& text) override {
    CProgressSink::SetText(text);
    if (m_outer) m_outer->SetText(text);
  }
  void Start(std::uint64_t total) override {
    CProgressSink::Start(total);
    Show();
  }
  void Advance(std::uint64_t amount) override {
    CProgressSink::Advance(amount);
    Show();
  }
  void SetPosition(std::uint64_t position) override {
    CProgressSink::SetPosition(position);
    Show();
  }
  // The text the bar shows, whoever set it last.
  std::string GetText() const override { return m_outer ? m_outer->GetText() : m_text; }
  bool IsCancelled() override { return m_outer && m_outer->IsCancelled(); }

private:
  void Show() {
    if (!m_outer || m_total == 0) return;
    const std::uint64_t done = m_position < m_total ? m_position : m_total;
    // A range of bytes times a range of bytes does not fit 64 bits; a bar needs no more than a double.
    const auto at = m_from + static_cast<std::uint64_t>(static_cast<double>(m_to - m_from) *
                                                        (static_cast<double>(done) / static_cast<double>(m_total)));
    if (at <= m_shown) return;
    m_shown = at;
    m_outer->SetPosition(at);
  }

  CProgressSink* m_outer;
  std::uint64_t m_from;
  std::uint64_t m_to;
  std::uint64_t m_shown;
};

// The parts of a sink's range that successive stages take, each in proportion to its weight (a
// stage of weight 0 takes none). The range is started anew with kProgressPartScale.
class CProgressStages {
public:
  CProgressStages(CProgressSink* sink, std::initializer_list<std::uint64_t> weights)
      : m_sink(sink), m_weights(weights) {
    for (std::uint64_t w : m_weights) m_total += w;
    if (m_sink) m_sink->Start(kProgressPartScale);
  }
  // Stage i's part; hand the stage its Sink().
  CProgressPart Part(std::size_t i) const {
    std::uint64_t before = 0;
    for (std::size_t k = 0; k < i && k < m_weights.size(); ++k) before += m_weights[k];
    const std::uint64_t weight = i < m_weights.size() ? m_weights[i] : 0;
    return CProgressPart(m_sink, At(before), At(before + weight));
  }

private:
  std::uint64_t At(std::uint64_t weight) const {
    if (m_total == 0) return kProgressPartScale;
    return static_cast<std::uint64_t>(static_cast<double>(kProgressPartScale) *
                                      (static_cast<double>(weight) / static_cast<double>(m_total)));
  }

  CProgressSink* m_sink;
  std::vector<std::uint64_t> m_weights;
  std::uint64_t m_total = 0;
};
