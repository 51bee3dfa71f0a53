#!/usr/bin/env python3
# Plan servers for bench_watch.sh on loopback addresses of their own:
#     watch_servers.py PORT LIVE_HOSTS SILENT_HOSTS BIG_PORT
# LIVE_HOSTS addresses 127.0.0.2... answer every request with a short plan
# that changes at each answer; SILENT_HOSTS further addresses accept and
# never answer; BIG_PORT on 127.0.0.1 answers with one of two 1 MB plans
# with no line in common, the other one each time.
import asyncio, sys

port, live, silent, big_port = (int(a) for a in sys.argv[1:5])
answers = 0
big_turn = 0

async def live_client(reader, writer):
    global answers
    line = await reader.readline()
    answers += 1
    writer.write(b"Plan of " + line.strip() + b"\nanswer %d\n" % answers)
    await writer.drain()
    writer.close()

async def silent_client(reader, writer):
    await reader.read()  # until the client gives up
    writer.close()

def big_plan(which):
    return b"".join(b"%s line %07d of the plan\n" % (which, i) for i in range(32000))

plans = [big_plan(b"first"), big_plan(b"second")]

async def big_client(reader, writer):
    global big_turn
    await reader.readline()
    writer.write(plans[big_turn % 2])
    big_turn += 1
    await writer.drain()
    writer.close()

async def main():
    servers = []
    for i in range(live):
        servers.append(await asyncio.start_server(live_client, "127.0.0.%d" % (2 + i), port, backlog=512))
    for i in range(silent):
        servers.append(await asyncio.start_server(silent_client, "127.0.0.%d" % (2 + live + i), port, backlog=512))
    servers.append(await asyncio.start_server(big_client, "127.0.0.1", big_port))
    print("ready", flush=True)
    await asyncio.gather(*(s.serve_forever() for s in servers))

asyncio.run(main())
