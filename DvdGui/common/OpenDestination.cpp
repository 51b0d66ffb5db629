/*
 * Finds the disc of a destination's node and passes the whole reference to it, so the disc's
 * notifications do the actual showing.
 */
#include "DvdGui/common/OpenDestination.h"

#include "DVD/tree/Dvd.h"

namespace {

// The disc a destination lies in, or null.
CDvd* DiscOf(const CFieldRef& destination) {
  return destination.m_node ? destination.m_node->GetDisc() : nullptr;
}

}  // namespace

void OpenDestination(const CFieldRef& destination) {
  if (CDvd* dvd = DiscOf(destination)) dvd->NotifyOpenNode(destination);
}

void OpenDestinationInNewWindow(const CFieldRef& destination) {
  if (CDvd* dvd = DiscOf(destination)) dvd->NotifyOpenNodeInNewWindow(destination);
}

// The flag only picks one of the two functions above, which do the null checks.
void OpenDestination(const CFieldRef& destination, bool newWindow) {
  if (newWindow)
    OpenDestinationInNewWindow(destination);
  else
    OpenDestination(destination);
}
