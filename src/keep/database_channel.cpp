/*
 * Steps a channel's opening forward; once it is open or refused, that stage is final and the SSH
 * channel is not asked again.
 */
#include "keep/database_channel.h"

namespace keep {

DatabaseChannel::Stage DatabaseChannel::Open() {
  if (stage_ != Stage::kOpening) return stage_;
  switch (channel_->ContinueOpening(&why_)) {
    case ssh::DeviceChannel::Opening::kPending:
      break;
    case ssh::DeviceChannel::Opening::kOpen:
      stage_ = Stage::kOpen;
      break;
    case ssh::DeviceChannel::Opening::kFailed:
      stage_ = Stage::kRefused;
      break;
  }
  return stage_;
}

}  // namespace keep
