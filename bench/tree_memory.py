# Runs a command and samples, every 10 ms, the memory of its process and of
# every process under it (helpers it starts): the sum of their proportional
# set sizes (Pss in /proc/PID/smaps_rollup: each shared page counted once in
# all), and how many there were. Prints "seconds peak_pss_kb peak_processes"
# on its last line; the command's exit status is its own. As root for other
# users' processes; a process that ends while it is read is left out of that
# sample.
#   python3 tree_memory.py COMMAND [ARGS...]
import os, subprocess, sys, time

def children():
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                # The name may hold spaces: the fields after its ")" are fixed.
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        kids.setdefault(int(fields[1]), []).append(int(entry))
    return kids

def tree(root):
    kids, found, todo = children(), [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(kids.get(pid, []))
    return found

def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0

start = time.monotonic()
run = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = most = 0
while run.poll() is None:
    pids = tree(run.pid)
    peak = max(peak, sum(pss_kb(p) for p in pids))
    most = max(most, len(pids))
    time.sleep(0.01)
print(f"{time.monotonic() - start:.2f} {peak} {most}")
sys.exit(run.returncode)
