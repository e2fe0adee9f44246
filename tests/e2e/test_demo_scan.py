"""The scan a new user starts first: every sample target of the demo root,
as the first start ticks them. Every detection the scanner tells gives a
row (a variant, a dialer, a joke, a dangerous program and an intrusion
tool as well as viruses and adware), a file found twice keeps both
findings in its row, the objects that could not be checked give no row,
and the end of the run counts them all."""

from vte2e import fixtures, step
from vte2e.mainwindow import MainWindow

# Every verdict phrase that names a detection, longest first where one
# begins another.
DETECTION_PHRASES = (
    "probably infected with",
    "infected with modification of",
    "infected with",
    "contains an advertising software",
    "contains a dialer program",
    "contains a joke (hoax) program",
    "contains a potentially dangerous software",
    "contains an intrusion tool",
)
# What the sample tree holds (data/demo/win-tree.txt) in the check mode a
# first start sets: 14 objects with detections, one of them a file with
# two, which the end of the run counts as two.
DEMO_DETECTED = 14
TWICE_FOUND = "infected/two-findings.txt"


def detections_of(status):
    """The detections a row's status names: one per phrase it holds."""
    found = []
    for part in status.split("; "):
        phrase = next((p for p in DETECTION_PHRASES if part.startswith(p + " ")), None)
        if phrase:
            found.append(phrase)
    return found


def body(s):
    ws = s.ws
    program = s.program().start()
    main = MainWindow(program)
    assert all(t.ticked for t in main.targets()), "a sample target starts unticked"
    main.scan(timeout=120)
    ws.shot("demo-scanned")
    checked, detections, not_checked = main.run_end("Scan finished")
    rows = main.results()
    s.log(f"{checked} checked, {detections} detections, {not_checked} not checked, "
          f"{len(rows)} rows:\n{fixtures.show_tree(fixtures.as_tree(rows))}")

    detected = [r for r in rows if detections_of(r.status)]
    assert len(detected) == DEMO_DETECTED, \
        f"{len(detected)} rows show a detection, the sample tree has {DEMO_DETECTED} objects with one"
    found = [phrase for r in rows for phrase in detections_of(r.status)]
    assert len(found) == detections, \
        f"the rows name {len(found)} detections, the end of the run counts {detections}"
    missing = [p for p in DETECTION_PHRASES if p not in found]
    assert not missing, f"no row shows {missing}"
    twice = next((r for r in rows if r.name == TWICE_FOUND), None)
    assert twice is not None and len(detections_of(twice.status)) == 2, \
        f"{TWICE_FOUND} reads {twice.status if twice else 'nothing'}"
    assert not_checked > 0, "the encrypted and broken members of the sample tree were checked"
    for r in rows:
        assert detections_of(r.status) or r.status.startswith("archive "), \
            f"{r.name} gives a row for {r.status!r}, which is no finding"
    assert program.close_window() == 0


if __name__ == "__main__":
    step.main("demo_scan", body)
