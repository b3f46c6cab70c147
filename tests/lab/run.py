#!/usr/bin/env python3
"""Runs one lab scenario file in its own namespaces.

    run.py SCENARIO.py --bin-dir WINDOWS_BIN --lab-bin-dir LAB_BIN --build-dir HOST_BUILD
           [--case TEXT]... [--keep]

A scenario file defines scenario(lab) and may set TIMEOUT (seconds, the
whole run's deadline). Exit code 0 when every case passed (every chosen
one, with --case), 1 when one failed or the scenario did not run to its
end, 2 when a --case chose no case.

--case TEXT runs only the cases whose names hold TEXT (the whole name, or
any part of it; letter case counts); given more than once, a case any of
them chooses runs. The scenario's set-up outside its cases runs as always;
every case left out is logged "SKIP <name>" in lab.log and its body is not
run. A case that needs what an earlier case made needs that case chosen
too. The names a scenario has show in its lab.log ("--- case: <name>"):
many come from tables at run time, so they cannot be listed without a run.
"""

import argparse
import importlib.util
import os
import signal
import sys
import traceback
from pathlib import Path

LAB_DIR = Path(__file__).resolve().parent
sys.path.insert(0, str(LAB_DIR))

from lab import namespace  # noqa: E402
from lab.cases import ScenarioAbort  # noqa: E402
from lab.scenario import Lab  # noqa: E402

DEFAULT_TIMEOUT = 300


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", type=Path)
    parser.add_argument("--bin-dir", type=Path, required=True,
                        help="the shipped Windows programs (release build)")
    parser.add_argument("--lab-bin-dir", type=Path, required=True,
                        help="the lab's Windows fakes and drivers")
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("--case", action="append", default=[], metavar="TEXT", dest="cases",
                        help="run only the cases whose names hold TEXT (repeatable)")
    parser.add_argument("--keep", action="store_true", help="keep the prefix on success")
    return parser.parse_args(argv)


def load_scenario(path: Path):
    # A file run from outside the scenarios (a bench) imports the modules
    # beside it (bench/lab_bench); a scenario imports only the lab package.
    folder = path.resolve().parent
    if folder != LAB_DIR / "scenarios":
        sys.path.insert(1, str(folder))
    spec = importlib.util.spec_from_file_location(f"scenario_{path.stem}", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    if not callable(getattr(module, "scenario", None)):
        raise RuntimeError(f"{path} defines no scenario(lab) function")
    return module


def run_scenario(args) -> int:
    name = args.scenario.stem
    lab = Lab(name, LAB_DIR.parent.parent, args.bin_dir.resolve(), args.lab_bin_dir.resolve(),
              args.build_dir.resolve(), tuple(args.cases))
    module = load_scenario(args.scenario)
    timeout = int(getattr(module, "TIMEOUT", DEFAULT_TIMEOUT))

    def on_deadline(_signum, _frame):
        raise ScenarioAbort(f"scenario deadline of {timeout} s passed")

    def on_term(_signum, _frame):
        raise ScenarioAbort("terminated from outside (time-out of the test driver?)")

    signal.signal(signal.SIGALRM, on_deadline)
    signal.signal(signal.SIGTERM, on_term)
    signal.alarm(timeout)
    setup_error = None
    try:
        lab.open()
        module.scenario(lab)
    except ScenarioAbort as abort:
        setup_error = str(abort)
    except Exception as error:  # noqa: BLE001 - reported below, clean-up follows
        setup_error = f"{type(error).__name__}: {error}\n{traceback.format_exc()}"
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        lab.stop_programs()
        try:
            lab.check_panics()
        except Exception as error:  # noqa: BLE001 - an unreadable log is a failure too
            lab.failures.append(f"PANIC check: {type(error).__name__}: {error}")
        ok = (setup_error is None and not lab.failures and lab.passes
              and not lab.unmatched_cases())
        lab.close(keep_prefix=args.keep or not ok)
    return report(lab, setup_error)


def report(lab: Lab, setup_error: str | None) -> int:
    print(f"\n==== lab scenario {lab.name} ====")
    for name in lab.passes:
        print(f"PASS  {name}")
    for failure in lab.failures:
        print(f"FAIL  {failure}")
    for name in lab.skipped:
        print(f"SKIP  {name}")
    # Reruns show for passing scenarios too (tools/test collects these
    # lines), so that a product fault that looks like Wine's is seen.
    for rerun in lab.reruns:
        print(f"RERUN {rerun}")
    for note in lab.notes:
        print(f"NOTE  {note}")
    if setup_error:
        print(f"ERROR {setup_error}")
    unmatched = lab.unmatched_cases()
    if unmatched and setup_error:
        # The cases after the error never came: they may have matched.
        print("ERROR the scenario ended early; until then no case matched --case "
              + ", ".join(repr(pattern) for pattern in unmatched))
    elif unmatched:
        for pattern in unmatched:
            print(f"ERROR no case matches --case {pattern!r}")
    elif not lab.passes and not lab.failures and not setup_error:
        print("ERROR the scenario ran no case (use lab.case)")
        setup_error = "no case"
    failed = len(lab.failures) + (1 if setup_error else 0)
    skipped = f", {len(lab.skipped)} skipped by --case" if lab.skipped else ""
    print(f"{len(lab.passes)} passed, {failed} failed{skipped}, {len(lab.reruns)} rerun after "
          "Wine's own faults")
    if failed or unmatched:
        print(f"output kept in {lab.out}")
    if failed:
        return 1
    return 2 if unmatched else 0


def main(argv) -> int:
    args = parse_args(argv)
    if os.environ.get(namespace.IN_NAMESPACE_ENV) != "1":
        namespace.reexec_in_namespace([str(Path(__file__).resolve()), *argv])
    hosts = namespace.endpoint_hosts(LAB_DIR.parent.parent)
    ipv6_hosts = tuple(namespace.ipv6_endpoint_hosts(LAB_DIR.parent.parent))
    out = args.build_dir.resolve() / "lab" / "out" / args.scenario.stem
    out.mkdir(parents=True, exist_ok=True)
    namespace.setup_namespace(out.parent / f".{args.scenario.stem}-etc", hosts, ipv6_hosts)
    return namespace.run_as_init(lambda: run_scenario(args))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
