// One request and its reply line on a serial readout (kinds 3 and 9): the
// request sent, characters read one at a time until CR or LF, at most
// PI_LINE_MAX of them, then a 100 ms pause and the input drained, so the
// rest of an overlong or late reply cannot start the next one. The port is
// held for the whole exchange.
#pragma once

#include <string>
#include <string_view>

#include "seriallink/sio.h"

enum class PiLineEnd {
    line,        // a line end came; text holds what came before it
    tooLong,     // PI_LINE_MAX characters without a line end
    sendFailed,  // the request did not go out (no pause, no drain)
    readFailed,  // a character did not come within the port's time-outs
};

struct PiLine {
    PiLineEnd end = PiLineEnd::readFailed;
    std::string text;  // without the line end
};

// Sends `request` on `port` and reads its reply line.
PiLine pi_serial_ask(sio_handle_t port, std::string_view request);
