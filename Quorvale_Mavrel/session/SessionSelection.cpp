#include "Session.h"

Session::Mails Session::keepingPreviews(const Mails &fresh, const Folder &) const
{
    return fresh;
}

void Session::reconcileSelection(const Mails &)
{
}

void Session::applyReadWhenFresh()
{
}

void Session::firstListShown()
{
}
