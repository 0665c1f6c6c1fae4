"""A Cargo home whose crates.io is Debian's packaged crate registry: the package's build
dependency (`cc`, with `jobserver` and `libc`) resolves offline from it."""

import os

DEBIAN_REGISTRY = "/usr/share/cargo/registry"
NEEDED = ("cc-", "jobserver-", "libc-")

CONFIG = """[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "{registry}"
"""


def missing():
    """What of the build dependency the registry lacks, as a sentence, or None."""
    names = os.listdir(DEBIAN_REGISTRY) if os.path.isdir(DEBIAN_REGISTRY) else []
    absent = [n.rstrip("-") for n in NEEDED if not any(name.startswith(n) for name in names)]
    if absent:
        return (f"{DEBIAN_REGISTRY} lacks {', '.join(absent)} "
                "(apt-get install librust-cc-dev 'librust-cc+jobserver-dev')")
    return None


def make_cargo_home(home):
    """Creates `home` with the configuration that replaces crates.io; gives `home`."""
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, "config.toml"), "w") as f:
        f.write(CONFIG.format(registry=DEBIAN_REGISTRY))
    return home
