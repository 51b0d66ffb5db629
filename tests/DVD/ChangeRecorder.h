#pragma once
// The change notices a disc sends while a model operation runs, for the tests of the operations:
// which undo steps it made (name, node, place) and that each begin was ended.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "Shared/Callback.h"

namespace dvdtest {

class ChangeRecorder : public CCallback<CDvdChange*> {
public:
  explicit ChangeRecorder(CDvd& dvd) : m_dvd(dvd) { dvd.SetChangeListener(this); }
  ~ChangeRecorder() override { m_dvd.SetChangeListener(nullptr); }
  ChangeRecorder(const ChangeRecorder&) = delete;
  ChangeRecorder& operator=(const ChangeRecorder&) = delete;

  std::int64_t Invoke(CDvdChange* change) override {
    changes.push_back(*change);
    return 0;
  }

  // One undo step: a begin on a node and the end on the same node, with nothing between them.
  struct Step {
    std::string name;
    CDvdNode* node;
    std::string place;
    bool operator==(const Step&) const = default;
    friend void PrintTo(const Step& step, std::ostream* out) {
      *out << '"' << step.name << "\" on " << step.node << " at \"" << step.place << '"';
    }
  };
  // The steps made, or one step named "unbalanced" when the notices do not pair up that way.
  std::vector<Step> Steps() const {
    std::vector<Step> steps;
    for (std::size_t i = 0; i < changes.size(); i += 2) {
      if (i + 1 >= changes.size() || changes[i].kind != CHANGE_BEGIN || changes[i + 1].kind != CHANGE_END ||
          changes[i].node != changes[i + 1].node)
        return {{"unbalanced", nullptr, ""}};
      steps.push_back({changes[i].label, changes[i].node, changes[i].place});
    }
    return steps;
  }

  std::vector<CDvdChange> changes;

private:
  CDvd& m_dvd;
};

}  // namespace dvdtest
