#pragma once

#include <QString>

// Readable texts for the error codes the connection layer reports.
namespace qlm::ErrorsHandler {

// Text for a socket or networking-stack error code; empty when unknown.
QString OTError(int code);

// Text for an HTTP status code; empty when unknown.
QString HTTP_Error(int code);

} // namespace qlm::ErrorsHandler
