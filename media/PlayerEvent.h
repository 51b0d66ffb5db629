#pragma once
// What the preview player tells its caller: one record per event, the same shape as a worker
// command (code, 64-bit value, flag), delivered through a CCallback<CPlayerEvent*> on the player's
// threads.
#include <cstdint>

#include "Shared/Callback.h"

enum PlayerEventCode : std::int32_t {
  kPlayerEventClosed = 1,
  kPlayerEventFrame = 2,              // value: the CImageBuffer*, valid during the call; flag: 1 late
  kPlayerEventStopped = 3,
  kPlayerEventStarted = 4,
  kPlayerEventSubpictureChanged = 5,
  kPlayerEventAudioChanged = 6,
  kPlayerEventEndOfStream = 7,
};

struct CPlayerEvent {
  std::int32_t code = 0;
  std::int64_t value = 0;
  std::int32_t flag = 0;
};

using CPlayerEventSink = CCallback<CPlayerEvent*>;
