#pragma once
// One state of a project: the whole disc model, what led to it (the edit's name, or "created",
// "new", "export") and where (the node path of the edit, empty for the first revision).
#include <memory>
#include <string>

#include "DvdGui/common/ProjectModel.h"

struct CDvdRevision {
  std::unique_ptr<CProjectModel> model;
  std::string description;
  std::string place;
};
