// Starts the document database emulator on 127.0.0.1:<port> and prints
// "ready" once it listens. Used by the tests of the remote backend.
const { FirestoreServer } = require("@firestore-emulator/server");

const port = Number(process.argv[2] || 0);
if (!Number.isInteger(port) || port <= 0) {
  console.error("usage: node firestore.js <port>");
  process.exit(2);
}
const server = new FirestoreServer();
server.start(port).then(
  () => console.log("ready"),
  (error) => {
    console.error(error);
    process.exit(1);
  }
);
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    server.stop();
    process.exit(0);
  });
}
