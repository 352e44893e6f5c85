/*
 * Converts the message once, at construction.
 */
#include "platform/Exception.h"

#include <utility>

#include "platform/CodePage.h"

namespace k41 {

// FWhat reads FMessage, so FMessage must stay declared first.
Exception::Exception(std::u16string message)
    : FMessage(std::move(message)), FWhat(ToUtf8(FMessage)) {}

}  // namespace k41
