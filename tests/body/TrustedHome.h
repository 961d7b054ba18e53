#pragma once

#include <QTemporaryDir>

// A HOME of the test process's own whose NSS database trusts the test CA. The web engine reads
// that database once, as it starts, so this must exist before the application object does.
class TrustedHome {
public:
    TrustedHome();

private:
    QTemporaryDir m_home;
};
