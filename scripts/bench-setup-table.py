#!/usr/bin/env python3
"""The tables of scripts/bench-setup.sh, from what it measured in BUILD_DIR: builds.txt (variant,
build time in ns, one line a build), runs.txt (the lines of setup_clock) and the setups
VARIANT.exe. Writes plot.dat for the plot beside them.

Usage: bench-setup-table.py BUILD_DIR INSTALLER VARIANT...
"""
import os
import statistics
import sys


def spread(values):
    return f"{min(values):.0f}–{max(values):.0f}"


def main():
    build, installer, variants = sys.argv[1], sys.argv[2], sys.argv[3:]
    builds = {v: [] for v in variants}
    with open(os.path.join(build, "builds.txt")) as f:
        for line in f:
            variant, ns = line.split()
            builds[variant].append(int(ns) / 1e9)
    runs = {v: ([], []) for v in variants}
    with open(os.path.join(build, "runs.txt")) as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0] != "run":
                continue
            variant = os.path.splitext(fields[1].replace("\\", "/").rsplit("/", 1)[-1])[0]
            runs[variant][0].append(float(fields[3]))
            runs[variant][1].append(float(fields[4]))
    rows = []
    for v in variants:
        to_installer, total = runs[v]
        rows.append({
            "variant": v,
            "size": os.path.getsize(os.path.join(build, v + ".exe")),
            "build": statistics.median(builds[v]),
            "tti": statistics.median(to_installer),
            "tti_spread": spread(to_installer),
            "total": statistics.median(total),
            "total_spread": spread(total),
            "runs": len(to_installer),
        })
    print(f"\npayload: installer {os.path.getsize(installer):,} bytes with its DLLs, plus logo, "
          f"settings and uninstaller; {rows[0]['runs']} timed runs of each setup, round-robin\n")
    print("| variant | setup bytes | build s (median) | to installer ms (median, min–max) "
          "| total ms (median, min–max) |")
    print("|---|---:|---:|---:|---:|")
    for r in rows:
        print(f"| {r['variant']} | {r['size']:,} | {r['build']:.2f} | {r['tti']:.0f} "
              f"({r['tti_spread']}) | {r['total']:.0f} ({r['total_spread']}) |")
    for base in ("default", "stored"):
        b = next(r for r in rows if r["variant"] == base)
        print(f"\nratios to {base}\n")
        print("| variant | size | build time | to installer | total |")
        print("|---|---:|---:|---:|---:|")
        for r in rows:
            print(f"| {r['variant']} | {r['size'] / b['size']:.3f} | {r['build'] / b['build']:.2f} "
                  f"| {r['tti'] / b['tti']:.2f} | {r['total'] / b['total']:.2f} |")
    with open(os.path.join(build, "plot.dat"), "w") as out:
        for v in variants:
            r = next(r for r in rows if r["variant"] == v)
            to_installer = runs[v][0]
            out.write(f"{v} {r['size'] / 1e6:.3f} {r['tti']:.1f} {min(to_installer):.1f} "
                      f"{max(to_installer):.1f}\n")


if __name__ == "__main__":
    main()
