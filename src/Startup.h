#pragma once

// Parses the command line, configures logging and runs the start-up sequence; returns the exit status.
int run(int argc, char *argv[]);
