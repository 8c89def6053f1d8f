"""What the Python tests share: a failed check and a test that cannot run here."""


class Failure(Exception):
    pass


class Skipped(Exception):
    """The test cannot run here; the message says what and why."""


def check(condition, message):
    if not condition:
        raise Failure(message)
