#!/usr/bin/env python3
"""Plays a temperature program with quorvane-run and follows its progress.

quorvane-run prints one JSON object per line on its standard output, once a second, while its
messages go to standard error. This script reads those lines as they come, shows where the
program stands, and tells from the exit code how the run ended.

    python3 run_program.py program.json --out run.csv
    python3 run_program.py program.json --simulate      # without a stage
"""

import argparse
import json
import subprocess
import sys

EXIT_CODES = {
    0: "finished",
    1: "the data file could not be written",
    2: "bad command line or program file",
    3: "no stage, or the port cannot be opened",
    4: "the stage reported a fault",
    5: "communication lost",
    130: "interrupted",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the program file (JSON)")
    parser.add_argument("--out", help="the data file to save the recording to")
    parser.add_argument("--port", help="the stage's serial port")
    parser.add_argument("--simulate", action="store_true", help="use a simulated stage")
    parser.add_argument("--runner", default="quorvane-run", help="the quorvane-run to start")
    args = parser.parse_args()

    command = [args.runner, "play", args.program, "--json"]
    if args.out:
        command += ["--out", args.out]
    if args.port:
        command += ["--port", args.port]
    if args.simulate:
        command.append("--simulate")

    with subprocess.Popen(command, stdout=subprocess.PIPE, text=True) as runner:
        try:
            for line in runner.stdout:
                progress = json.loads(line)
                text = f"{progress['time']:6.0f} s  {progress['temperature']:6.2f} °C"
                program = progress.get("program")
                if program:
                    text += f"  point {program['point'] + 1} of {program['points']}"
                    text += f", {program['remaining']:.0f} s left"
                print(text, flush=True)
        except KeyboardInterrupt:
            # The runner got the same Ctrl+C: it saves the recording and stops by itself.
            pass
        code = runner.wait()

    print(f"quorvane-run: {EXIT_CODES.get(code, f'exit code {code}')}")
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
