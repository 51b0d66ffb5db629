#pragma once
// "Open destination": the node a command or a link leads to, shown in a project window.
class CFieldRef;

// Asks the disc the referenced node belongs to to show it in the active project window (or in a new
// window); nothing happens for a reference without a node or a node outside a disc.
void OpenDestination(const CFieldRef& destination);
void OpenDestinationInNewWindow(const CFieldRef& destination);
void OpenDestination(const CFieldRef& destination, bool newWindow);
