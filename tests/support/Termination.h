// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QProcess>

#include <csignal>

// Asks a started program to end as the system asks it: with the signal on POSIX; on Windows,
// which has no signals, with the console's Ctrl+C, whatever the signal. False when it could not
// be sent.
bool sendTermination(QProcess& program, int signal);
