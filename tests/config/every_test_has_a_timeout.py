"""Lists the tests of a build through ctest and fails on any without a TIMEOUT: a test with
no limit can stall a whole run. Usage: every_test_has_a_timeout.py CTEST BUILD_DIR"""

import json
import subprocess
import sys


def main() -> int:
    ctest, build_dir = sys.argv[1:]
    listing = subprocess.run([ctest, "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True, timeout=60)
    tests = json.loads(listing.stdout)["tests"]
    missing = [test["name"] for test in tests
               if not any(p["name"] == "TIMEOUT" and p["value"] > 0
                          for p in test.get("properties", []))]
    for name in missing:
        print(f"no TIMEOUT: {name}")
    print(f"{len(tests) - len(missing)} of {len(tests)} tests have a TIMEOUT")
    return 1 if missing or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
