#pragma once
// The states of a socket of the layer, in the designed numbering (0 "Invalid state" ...
// 8 "Closed"). Plain values; any thread.
enum TSocketState {
  wsInvalidState = 0,
  wsOpened = 1,
  wsBound = 2,
  wsConnecting = 3,
  wsSocksConnected = 4,
  wsConnected = 5,
  wsAccepting = 6,
  wsListening = 7,
  wsClosed = 8,
};
