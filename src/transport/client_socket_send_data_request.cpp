/*
 * Refuses a null buffer or non-positive length before copying, so the cast to size_t never sees a
 * negative number; zero bytes inside the data are kept.
 */
#include "transport/client_socket_send_data_request.h"

#include "rtl/exception.h"

TClientSocketSendDataRequest::TClientSocketSendDataRequest(const void* buffer, int32_t length)
    : TPostMessageUserData("TClientSocketSendDataRequest") {
  if (!buffer)
    throw Exception("(TClientSocketSendDataRequest.Create) The buffer pointer is unassigned.");
  if (length <= 0)
    throw Exception(
        "(TClientSocketSendDataRequest.Create) The buffer length is less than or equal to 0.");
  data_.assign(static_cast<const char*>(buffer), size_t(length));
}
