#include "Session.h"

void Session::openICloudLink(const MailLink::ICloudTarget &)
{
}
