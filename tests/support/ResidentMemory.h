#pragma once

#include <QtGlobal>

// The resident memory of process pid (0: this process) in kB, -1 when it
// cannot be read.
long residentKilobytes(qint64 pid = 0);
