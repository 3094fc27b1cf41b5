// Product store: placeholder until the store lands.
let products = [];
async function load() {}
