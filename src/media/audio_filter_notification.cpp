/*
 * Builds the notice from a stream ID and a code, trimming first so that an ID of blanks alone is
 * refused.
 */
#include "media/audio_filter_notification.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TAudioFilterNotification::TAudioFilterNotification(const std::string& streamID, uint8_t code)
    : TPostMessageUserData("TAudioFilterNotification"), streamID_(Trim(streamID)), code_(code) {
  if (streamID_.empty())
    throw Exception("(TAudioFilterNotification.Create) The stream ID is empty.");
}
