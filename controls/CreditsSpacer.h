/*
 * Draws nothing and keeps its height at every window width, since the base's empty Measure is
 * inherited.
 */
#pragma once
// An empty gap in the credits.
#include "controls/CreditsItem.h"

class CCreditsSpacer : public CCreditsItem {
public:
  explicit CCreditsSpacer(int height) : CCreditsItem(1), m_height(height) {}

  void Draw(QPainter&, const QRect&) const override {}
  int GetHeight() const override { return m_height; }

private:
  int m_height;
};
