"""The performance page's table, plot and notes, from one benchmark run's
JSON (docs/performance/data, made by measure.sh). The docs build calls
write(); run alone, it writes them into a folder to look at:
    python3 docs/performance/figures.py OUT_DIR"""
import json
import re
import statistics
import sys
from pathlib import Path

INPUTS = {  # bench/bvconv/throughput.sh's inputs, in its order
    "numbers": "AV numbers, one a line",
    "ids": "BV ids, one a line",
    "text": "running text, an id every ~150 bytes (`--text`)",
    "sparse": "running text, an id every ~10 KB (`--text`)",
    "gbk": "the dense text in GBK (`--text --encoding=gbk`)",
}


def spread(values, digits):
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def implementation_of(command):
    """The implementation a bvconv command was timed with (BVID_IMPLEMENTATION=NAME before it)."""
    match = re.match(r"BVID_IMPLEMENTATION=(\w+) ", command)
    return match.group(1) if match else "default"


def throughput_rounds(folder):
    """For each input: dd's wall times, and each implementation's bvconv
    wall times, round by round (s)."""
    rounds = {}
    for name in INPUTS:
        dd, bvconv = [], {}
        for path in sorted(folder.glob(f"{name}.round*.json")):
            for result in json.loads(path.read_text())["results"]:
                if result["command"].startswith("dd "):
                    dd.append(result["times"][0])
                else:
                    bvconv.setdefault(implementation_of(result["command"]), []).append(result["times"][0])
        rounds[name] = (dd, bvconv)
    return rounds


def peak_of(folder, name, implementation):
    path = folder / f"{name}.{implementation}.peak"
    peak = (path if path.exists() else folder / f"{name}.peak").read_text().strip()
    return "-" if peak == "-" else f"{int(peak) / 1024:.1f} MiB"


def throughput_table(folder, rounds):
    rows = ["| input | size | implementation | dd ms | bvconv ms | bvconv / dd | bvconv peak memory |",
            "|---|---|---|---|---|---|---|"]
    for name, description in INPUTS.items():
        dd, bvconv = rounds[name]
        size = int((folder / f"{name}.size").read_text()) / 1e6
        for implementation, times in bvconv.items():
            ratios = [b / d for b, d in zip(times, dd)]
            rows.append(f"| {name}: {description} | {size:.0f} MB | {implementation} "
                        f"| {spread([t * 1e3 for t in dd], 1)} | {spread([t * 1e3 for t in times], 1)} "
                        f"| {spread(ratios, 2)} | {peak_of(folder, name, implementation)} |")
    return "\n".join(rows) + "\n"


def library_table(bench):
    """Each benchmark of bvid_bench: the median of its repetitions (min-max)."""
    runs = {}
    for b in bench["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b)
    rows = ["| benchmark | time per call | throughput |", "|---|---|---|"]
    for name, repetitions in sorted(runs.items()):
        unit = repetitions[0]["time_unit"]
        time = spread([r["cpu_time"] for r in repetitions], 1) + f" {unit}"
        rates = [r["bytes_per_second"] / 1e9 for r in repetitions if "bytes_per_second" in r]
        rate = spread(rates, 2) + " GB/s" if rates else ""
        rows.append(f"| `{name}` | {time} | {rate} |")
    return "\n".join(rows) + "\n"


def plot(rounds, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    labels, ratios = [], []
    for name in INPUTS:
        dd, bvconv = rounds[name]
        for implementation, times in bvconv.items():
            labels.append(name if implementation == "default" else f"{name}\n{implementation}")
            ratios.append([b / d for b, d in zip(times, dd)])
    figure, axes = plt.subplots(figsize=(max(7, 0.8 * len(labels)), 3.4), dpi=100)
    axes.boxplot(ratios, labels=labels, whis=(0, 100))
    axes.axhline(1, color="grey", linewidth=0.8)
    axes.set_ylabel("bvconv time / dd time")
    axes.set_ylim(bottom=0)
    axes.set_title("bvconv against dd bs=128k, file to file, paired rounds")
    figure.tight_layout()
    figure.savefig(path, metadata={"Software": None})
    plt.close(figure)


def run_notes(run):
    return (f"Measured on {run['date']} at commit `{run['commit']}`: {run['processor']}, "
            f"{run['processors']} processors, {run['system']}; {run['rounds']} paired rounds; "
            f"load average {run['load_average_before']} before and {run['load_average_after']} after. "
            f"Made by `{run['made_by']}`.\n")


def write(data, out):
    out.mkdir(parents=True, exist_ok=True)
    folder = data / "throughput"
    rounds = throughput_rounds(folder)
    (out / "performance-throughput.md").write_text(throughput_table(folder, rounds), encoding="utf-8")
    bench = json.loads((data / "bvid_bench.json").read_text())
    (out / "performance-library.md").write_text(library_table(bench), encoding="utf-8")
    (out / "performance-run.md").write_text(run_notes(json.loads((data / "run.json").read_text())),
                                            encoding="utf-8")
    plot(rounds, out / "throughput.png")


if __name__ == "__main__":
    write(Path(__file__).resolve().parent / "data", Path(sys.argv[1]))
