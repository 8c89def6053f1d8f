"""What /proc tells of a running process, for the tests that watch one."""

import os


def descriptors(pid):
    """Descriptor number -> what it is open on."""
    folder = f"/proc/{pid}/fd"
    found = {}
    for name in os.listdir(folder):
        try:
            found[int(name)] = os.readlink(os.path.join(folder, name))
        except OSError:
            pass  # closed meanwhile
    return found


def blocked_in(pid):
    """The system call the process sleeps in (number and first three
    arguments), or None while it runs."""
    with open(f"/proc/{pid}/syscall") as f:
        fields = f.read().split()
    return fields[:4] if len(fields) >= 4 else None


def switches(pid):
    """How often the process has given up the processor of its own accord."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise AssertionError("no voluntary_ctxt_switches in /proc/PID/status")


def cpu_seconds(pid):
    """The processor time, user and system, the process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def mapped_files(pid):
    """The files mapped into the process: its program and libraries."""
    with open(f"/proc/{pid}/maps") as f:
        return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
