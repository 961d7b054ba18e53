"""The walk's record in the build folder: a screenshot per step (NN-step.png, NN-step-FAILED.png),
the program's output and the window's accessibility tree beside a failure, and summary.md."""
import os
import shutil
import subprocess
import time
import traceback



class StepFailed(Exception):
    pass


def screenshot(environment, path):
    subprocess.run(["import", "-window", "root", path], env=environment, check=True, capture_output=True)


def colours_in(png, extents):
    """How many different colours the screenshot holds inside (x, y, width, height)."""
    x, y, width, height = extents
    result = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                             "-format", "%k", "info:"], capture_output=True, text=True, check=True)
    return int(result.stdout.strip())


class Step:
    """The step that runs: its screenshots are named after it."""

    def __init__(self, record, name):
        self.record = record
        self.name = name
        self.taken = False

    def shot(self, moment=None):
        """The screenshot of the step (after its checks), or of a moment within it."""
        if moment is None:
            self.taken = True
            return self.record.shot(self.name)
        return self.record.shot("%s-%s" % (self.name, moment))


class Record:
    def __init__(self, folder, environment):
        self.folder = folder
        self.environment = environment
        self.rows = []
        self.started = time.monotonic()
        self.program_logs = []  # (label, path) of every run of the program, newest last
        self.tree = None        # called on a failure for the window's accessibility tree
        os.makedirs(folder, exist_ok=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def shot(self, name):
        path = self.path(name + ".png")
        screenshot(self.environment, path)
        return path

    def step(self, number, slug, expectation, body):
        """Runs one step: its screenshot after its checks, or on a failure the FAILED screenshot,
        the program's output and the window's tree, after which the walk stops."""
        name = "%02d-%s" % (number, slug)
        began = time.monotonic()
        step = Step(self, name)
        try:
            body(step)
        except Exception as error:  # any fault of a step is its failure, recorded
            self.fail(name, number, expectation, error)
            raise StepFailed("step %d (%s): %s" % (number, slug, error)) from error
        if not step.taken:
            step.shot()
        self.rows.append((number, expectation, "geslaagd (%.1f s)" % (time.monotonic() - began)))
        self.write_summary()

    def fail(self, name, number, expectation, error):
        try:
            self.shot(name + "-FAILED")
        except (OSError, subprocess.SubprocessError) as shot_error:
            error = "%s; no screenshot: %s" % (error, shot_error)
        for label, log in self.program_logs:
            if os.path.exists(log):
                shutil.copy(log, self.path("%s-FAILED-%s.log" % (name, label)))
        with open(self.path(name + "-FAILED-trace.txt"), "w") as out:
            out.write("".join(traceback.format_exception(error)) if isinstance(error, BaseException) else str(error))
            if self.tree is not None:
                out.write("\nThe window's accessibility tree:\n")
                try:
                    out.write("\n".join(self.tree()) + "\n")
                except Exception as tree_error:  # the program may be gone: the record says so
                    out.write("(not readable: %s)\n" % tree_error)
        self.rows.append((number, expectation, "MISLUKT: %s" % str(error).replace("|", "\\|").replace("\n", " ")))
        self.write_summary()

    def write_summary(self):
        lines = ["# Walk of Mavrel", "",
                 "%.0f s in all. Screenshots beside this file (NN-step.png)." % (time.monotonic() - self.started),
                 "", "| step | expectation | result |", "|---|---|---|"]
        for number, expectation, result in self.rows:
            lines.append("| %d | %s | %s |" % (number, expectation, result))
        with open(self.path("summary.md"), "w") as out:
            out.write("\n".join(lines) + "\n")
