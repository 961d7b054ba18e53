#include "Session.h"

void Session::startICloud()
{
}

void Session::reconnectICloud()
{
}

void Session::stopICloudWatchers()
{
}

void Session::openICloudLink(const MailLink::ICloudTarget &)
{
}
