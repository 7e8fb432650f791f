"""Running out of memory in any function raises MemoryError and the
interpreter goes on, never an abort: in a fresh interpreter, in its main
thread and in a new thread. (The first C++ exception a thread raises needs
memory of its own for the thread's exception state; the module must not
leave that to the moment memory has run out.)

Each case runs in a child interpreter, so that a crash is a failed test,
limited to the address space it uses once its input is made, plus a margin:
either the call itself uses that up, building a result of millions of
objects, or every byte malloc has left is taken before the call.

The one residue: a thread whose very first call into the module comes when
malloc cannot give it the few dozen bytes of that state still ends the
process, as the C library does for any thread-local data it cannot make."""

import os
import subprocess
import sys

import pytest

pytest.importorskip("numpy")
pytestmark = pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="needs Linux's /proc")

CHILD = """
import ctypes, resource, sys, threading
import numpy as np
import bvid

setup, call, where, how = sys.argv[1:]
exec(setup)
libc = ctypes.CDLL(None)
libc.malloc.restype = ctypes.c_void_p
libc.malloc.argtypes = [ctypes.c_size_t]
libc.free.argtypes = [ctypes.c_void_p]


def take_all_memory():
    # Every block malloc still gives, from 1 MB down to 16 bytes, each
    # holding the address of the one before: the chain of them.
    chain, size = 0, 1 << 20
    while size >= 16:
        block = libc.malloc(size)
        if block:
            ctypes.c_void_p.from_address(block).value = chain
            chain = block
        else:
            size //= 2
    return chain


def give_back(chain):
    while chain:
        block, chain = chain, ctypes.c_void_p.from_address(chain).value or 0
        libc.free(block)


def limited_call():
    bvid.decode_many(["BV17x411w7KC"])  # this thread has used the module, and raised nothing
    code = compile(call, "<call>", "eval")
    with open("/proc/self/statm") as statm:
        in_use = int(statm.read().split()[0]) * resource.getpagesize()
    resource.setrlimit(resource.RLIMIT_AS, (in_use + (64 << 20), resource.RLIM_INFINITY))
    chain = take_all_memory() if how == "beforehand" else 0
    try:
        eval(code)
        outcome = "no MemoryError"
    except MemoryError:
        outcome = "MemoryError"
    finally:
        give_back(chain)
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    print(outcome, bvid.decode_many(["BV17x411w7KC"]), bvid.find_all("x av10")[0].aid)


if where == "thread":
    try:  # the main thread has raised and caught an exception of its own
        bvid.decode("x")
    except ValueError:
        pass
    thread = threading.Thread(target=limited_call)
    thread.start()
    thread.join()
else:
    limited_call()
"""

N = 4_000_000  # elements: their results need far more than the margin of 64 MB


def one_id(dtype):
    """An array of twenty million times one id, in no memory of its own."""
    return f"np.broadcast_to(np.array('BV17x411w7KC', dtype={dtype!r}), (20_000_000,))"


# Results of millions of Python objects: memory runs out one small object at a time.
MANY_OBJECTS = {
    "encode_many list": ("numbers = list(range(N))", "bvid.encode_many(numbers)"),
    "encode_many range": ("", "bvid.encode_many(range(N))"),
    "encode_many generator, errors none": ("", "bvid.encode_many((n for n in range(N)), errors='none')"),
    "decode_many list": ("ids = ['BV17x411w7KC'] * N", "bvid.decode_many(ids)"),
    "decode_many iterator, errors none": ("ids = ['BV17x411w7KC'] * N", "bvid.decode_many(iter(ids), errors='none')"),
    "parse_many list": ("texts = ['av170001'] * N", "bvid.parse_many(texts)"),
    "find_all": ("text = 'av170001 ' * N", "bvid.find_all(text)"),
    "find_all beyond ASCII": ("text = '视频av170001 ' * N", "bvid.find_all(text)"),
}

# One large result.
ONE_LARGE = {
    "convert_text": ("text = 'av170001 ' * (2 * N)", "bvid.convert_text(text)"),
    "convert_text beyond ASCII": ("text = '视av170001 ' * (2 * N)", "bvid.convert_text(text, to='bv')"),
    "encode_many array": ("numbers = np.broadcast_to(np.int64(170001), (20_000_000,))", "bvid.encode_many(numbers)"),
    "encode_many 2-d array, errors none": (
        "numbers = np.broadcast_to(np.float64(170001), (5_000, 4_000))",
        "bvid.encode_many(numbers, errors='none')",
    ),
    "decode_many str array": ("ids = " + one_id("U12"), "bvid.decode_many(ids)"),
    "decode_many bytes array, errors none": ("ids = " + one_id("S12"), "bvid.decode_many(ids, errors='none')"),
    "decode_many object array": ("ids = " + one_id("O"), "bvid.decode_many(ids)"),
    "parse_many str array": ("texts = " + one_id("U12"), "bvid.parse_many(texts)"),
}

SINGLE = {
    "encode": ("", "bvid.encode(170001)"),
    "decode": ("", "bvid.decode('BV17x411w7KC')"),
    "parse": ("", "bvid.parse('https://www.bilibili.com/video/av170001')"),
    "convert_text short": ("", "bvid.convert_text('see av170001')"),
    "find_all short": ("", "bvid.find_all('see av170001')"),
}


def run_child(case, where, how):
    setup, call = {**MANY_OBJECTS, **ONE_LARGE, **SINGLE}[case]
    run = subprocess.run(
        [sys.executable, "-c", CHILD, f"N = {N}\n{setup}", call, where, how],
        capture_output=True, text=True, timeout=300,
    )
    assert (run.returncode, run.stdout) == (0, "MemoryError [170001] 10\n"), run.stderr[-2000:]


@pytest.mark.parametrize("where", ["main", "thread"])
@pytest.mark.parametrize("case", list(MANY_OBJECTS))
def test_memory_used_up_by_the_call_raises_memory_error(case, where):
    run_child(case, where, "by the call")


@pytest.mark.parametrize("where", ["main", "thread"])
@pytest.mark.parametrize("case", list(MANY_OBJECTS) + list(ONE_LARGE) + list(SINGLE))
def test_no_memory_left_before_the_call_raises_memory_error(case, where):
    run_child(case, where, "beforehand")
