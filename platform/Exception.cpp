#include "platform/Exception.h"

Exception::Exception(const QString &message)
{
    setMessage(message);
}

void Exception::setMessage(const QString &message)
{
    FMessage = message;
    FUtf8 = message.toUtf8();
}
