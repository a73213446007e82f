#pragma once

#include <QString>

// Why a folder refused a write, in the user's words, for an errno value that
// says something of the folder or its disk; empty for any other.
QString diskRefusal(int code, const QString &folder);
