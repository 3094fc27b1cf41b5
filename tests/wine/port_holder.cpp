// Stands in for another Windows program that holds the page port: it listens
// on 127.0.0.1:41739 and answers every connection with a page of its own, as
// a program after the catalogue would. Runs until it is killed; ends with 1
// at once when the port cannot be had.
#include <winsock2.h>

int main() {
  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return 1;
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(41739);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) return 1;
  static const char reply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nnot the page host\n";
  for (;;) {
    const SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    send(client, reply, sizeof reply - 1, 0);
    closesocket(client);
  }
}
