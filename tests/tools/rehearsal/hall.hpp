#pragma once

#include <string>

namespace velto::rehearsal {

struct RehearsalOptions {
  std::string self;    // this program, run again as each device
  std::string server;  // the velto-devserver executable
  std::string seed;    // the demo competition
  std::string work;    // stores and server data; a temporary directory when empty
  unsigned seedValue = 1;
  int rounds = 1;         // how often the competition is played, each time by a fresh hall
  int days = 2;           // 1: Saturday alone
  int faultsPerKind = 3;  // of each kind, in each round
  bool powerCut = false;  // device kills are power cuts: unsynced writes are lost
  bool weakSync = false;  // the devices' stores commit with synchronous=NORMAL
  // The demo: a hall that plays the competition in DIR slowly, with no fault
  // and no verdict, beside a window a person pairs with one of its roles.
  std::string demo;
  int port = 0;        // the demo server's live port
  int paceMs = 4'000;  // the demo's pause after each call of a start
};

// Plays the rounds and prints the table; 0 when the verdict holds.
int runRehearsal(const RehearsalOptions& options);

// Plays the demo until the process is ended; prints "listening URL" once the
// server and the hall are up.
int runDemo(const RehearsalOptions& options);

}  // namespace velto::rehearsal
