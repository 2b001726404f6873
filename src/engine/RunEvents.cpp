/*
 * Turns each finished row into a log line for RowLogged.
 */
#include "RunEvents.h"

void RunEvents::RowDone(const RowResult& row) {
    FormatRowLine(row, line_);
    RowLogged(line_);
}
